// The threads library's locks, as the window program's one thread needs them: libstdc++'s reserve
// for exceptions thrown when memory runs out (its member eh_alloc.o) is the only user, and the
// library's own locks come with its timers and events (about 3 KB). The linker takes these before
// it looks in the library, so its member holding the locks stays out; the build's map check,
// cmake/check_small_runtime.cmake, fails when anything else brings it back. Not for programs that
// start threads (the test programs): those link the library's. The 64-bit build's only: the
// 32-bit unwinder needs more of the library, locks included.

#include <pthread.h>

extern "C" {

int pthread_mutex_init(pthread_mutex_t*, const pthread_mutexattr_t*) { return 0; }
int pthread_mutex_destroy(pthread_mutex_t*) { return 0; }
int pthread_mutex_lock(pthread_mutex_t*) { return 0; }
int pthread_mutex_unlock(pthread_mutex_t*) { return 0; }

}  // extern "C"
