// Preloaded into a host process, counts the threads anything in it starts and
// adds the count, at exit, as a line to the file named by
// ORVALIS_THREAD_REPORT (one line per process, as a wrapper such as timeout
// runs the host in a process of its own). The
// framework's message and timer threads, std::thread and every library start
// theirs through pthread_create, so a count of 0 means the process ran on its
// main thread alone.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace
{
std::atomic<int> threadsStarted { 0 };

using CreateFunction = int (*) (pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

__attribute__ ((destructor)) void reportThreads()
{
    if (const char* path = std::getenv ("ORVALIS_THREAD_REPORT"))
        if (FILE* file = std::fopen (path, "a"))
        {
            std::fprintf (file, "%d\n", threadsStarted.load());
            std::fclose (file);
        }
}
} // namespace

extern "C" __attribute__ ((visibility ("default"))) int
pthread_create (pthread_t* thread, const pthread_attr_t* attributes, void* (*function) (void*), void* argument)
{
    static const auto next = reinterpret_cast<CreateFunction> (dlsym (RTLD_NEXT, "pthread_create"));
    threadsStarted.fetch_add (1);
    return next != nullptr ? next (thread, attributes, function, argument) : EAGAIN;
}
