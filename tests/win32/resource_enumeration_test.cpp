/*
 * Tests the loop that collects connected network resources by feeding it a scripted provider in
 * place of the Windows enumeration call. The provider hands out its batches in order, then answers
 * with a chosen end code, and logs the buffer size it is offered each time. The tests compare both
 * the collected resources and that log, so a wrong retry or a buffer that shrinks again shows up
 * even when the result is right.
 */
#include "win32_system.h"

#include <winnetwk.h>

#include <cstring>

#include <gtest/gtest.h>

namespace pelimar {
namespace {

using Batch = std::vector<ConnectedResource>;

// A network provider as WNetEnumResourceA presents it: each batch in one call, entries first
// and their strings behind them in the caller's buffer; ERROR_MORE_DATA with the size needed
// when the buffer is too small.
class FakeProvider {
public:
    // The end code is returned once the batches are used up. ERROR_NO_MORE_ITEMS ends the
    // enumeration normally, while another code stands for a failure.
    FakeProvider(std::vector<Batch> batches, DWORD end) : batches_(std::move(batches)), end_(end) {}

    std::vector<DWORD> offered;  // the buffer size of every call
    DWORD askFor = 0;            // when set, the size asked for on ERROR_MORE_DATA instead of the true one

    DWORD operator()(DWORD* count, void* buffer, DWORD* size) {
        offered.push_back(*size);
        // This count asks for as many entries as the buffer can hold.
        EXPECT_EQ(*count, 0xFFFFFFFFu);
        if (next_ == batches_.size()) return end_;
        const Batch& batch = batches_[next_];
        DWORD needed = static_cast<DWORD>(batch.size() * sizeof(NETRESOURCEA));
        // The 2 is for the terminating zeros of the two strings.
        for (const ConnectedResource& r : batch) needed += static_cast<DWORD>(r.localName.size() + r.remoteName.size() + 2);
        if (*size < needed) {
            *size = askFor ? askFor : needed;
            // The position stays where it is, so a retry with a larger buffer gets the same batch.
            return ERROR_MORE_DATA;
        }
        auto* entries = static_cast<NETRESOURCEA*>(buffer);
        // The strings start right behind the entry array, and the entries point into this same
        // buffer. They stay valid just until the caller reuses or frees it, so the collector has
        // to copy them first.
        char* strings = static_cast<char*>(buffer) + batch.size() * sizeof(NETRESOURCEA);
        const auto place = [&](const std::string& text) {
            std::memcpy(strings, text.c_str(), text.size() + 1);
            char* at = strings;
            strings += text.size() + 1;
            return at;
        };
        for (std::size_t i = 0; i < batch.size(); ++i) {
            entries[i] = NETRESOURCEA{};
            entries[i].dwType = RESOURCETYPE_DISK;
            entries[i].lpLocalName = place(batch[i].localName);
            entries[i].lpRemoteName = place(batch[i].remoteName);
        }
        *count = static_cast<DWORD>(batch.size());
        ++next_;
        return NO_ERROR;
    }

private:
    std::vector<Batch> batches_;
    DWORD end_;
    std::size_t next_ = 0;
};

// Enough resources with long names that one batch needs more than 1600 bytes.
Batch Many() {
    // D to Z gives 23 resources. Each has 2 + 69 characters and two terminators, so the strings
    // alone take 23 * 73 = 1679 bytes, over the limit before the entry structures are counted.
    Batch many;
    for (char drive = 'D'; drive <= 'Z'; ++drive)
        many.push_back({std::string(1, drive) + ":", R"(\\server\)" + std::string(60, drive)});
    return many;
}

TEST(ResourceEnumeration, CollectsEveryBatchGrowingTheBufferAsAsked) {
    const Batch two = {{"X:", R"(\\server\share)"}, {"Y:", R"(\\other\apps)"}};
    const Batch many = Many();
    const DWORD manyBytes = [&] {
        DWORD bytes = static_cast<DWORD>(many.size() * sizeof(NETRESOURCEA));
        for (const auto& r : many) bytes += static_cast<DWORD>(r.localName.size() + r.remoteName.size() + 2);
        return bytes;
    }();
    ASSERT_GT(manyBytes, 1600u);

    Batch both = two;
    both.insert(both.end(), many.begin(), many.end());
    // The offered sizes trace the calls. For "two batches", 1600 fetches the small batch, 1600 is
    // refused for the large one, manyBytes fetches it, and the grown buffer is offered again for
    // the call that ends the enumeration. A failure after a batch yields no result at all, not the
    // part collected so far.
    const struct {
        const char* name;
        std::vector<Batch> batches;
        DWORD end;
        std::optional<Batch> expected;
        std::vector<DWORD> offered;
    } cases[] = {
        {"none connected", {}, ERROR_NO_MORE_ITEMS, Batch{}, {1600}},
        {"one small batch", {two}, ERROR_NO_MORE_ITEMS, two, {1600, 1600}},
        {"too big for the first buffer", {many}, ERROR_NO_MORE_ITEMS, many, {1600, manyBytes, manyBytes}},
        {"two batches", {two, many}, ERROR_NO_MORE_ITEMS, both, {1600, 1600, manyBytes, manyBytes}},
        {"no network", {}, ERROR_NO_NETWORK, std::nullopt, {1600}},
        {"fails after a batch", {two}, ERROR_EXTENDED_ERROR, std::nullopt, {1600, 1600}},
    };
    for (const auto& c : cases) {
        FakeProvider provider(c.batches, c.end);
        // Passed by reference so that the calls are logged in this object, where the test reads
        // them, and not in a copy.
        const auto resources = CollectResources(std::ref(provider));
        ASSERT_EQ(resources.has_value(), c.expected.has_value()) << c.name;
        if (resources) {
            ASSERT_EQ(resources->size(), c.expected->size()) << c.name;
            for (std::size_t i = 0; i < resources->size(); ++i) {
                EXPECT_EQ((*resources)[i].localName, (*c.expected)[i].localName) << c.name;
                EXPECT_EQ((*resources)[i].remoteName, (*c.expected)[i].remoteName) << c.name;
            }
        }
        EXPECT_EQ(provider.offered, c.offered) << c.name;
    }
}

// The provider refuses 1600 bytes and asks for 1600 again, so a retry would get the same answer
// without end. The collector must give up after that single call.
TEST(ResourceEnumeration, ProviderAskingForNoMoreRoomFailsInsteadOfLooping) {
    FakeProvider provider({Many()}, ERROR_NO_MORE_ITEMS);
    provider.askFor = 1600;
    EXPECT_EQ(CollectResources(std::ref(provider)), std::nullopt);
    EXPECT_EQ(provider.offered, std::vector<DWORD>{1600});
}

}  // namespace
}  // namespace pelimar
