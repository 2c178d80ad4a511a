#pragma once
// A /proc/self/mountinfo with SMB/CIFS mounts of every kind the path tests need.

#include <string>

namespace pelimar::testing {

inline const std::string kSmbMounts =
    "22 1 0:21 / / rw - ext4 /dev/vda rw\n"
    "40 22 0:40 / /mnt/net rw,relatime shared:5 - cifs //server/share rw\n"
    "41 40 0:41 / /mnt/net/deep rw - cifs //other/disk/ rw\n"
    "42 22 0:42 /sub /mnt/bind\\040dir rw - smb3 //srv/s rw\n"
    "43 22 0:43 / /mnt/nfs rw - nfs host:/export rw\n"
    "44 22 0:44 / /mnt/twice rw - cifs //first/old rw\n"
    "45 44 0:45 / /mnt/twice rw - cifs //second/new rw\n"
    "46 22 0:46 / /srv/apps/ rw - cifs //files/apps/sales rw\n";

}  // namespace pelimar::testing
