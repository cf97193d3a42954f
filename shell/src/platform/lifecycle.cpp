/*
 * Ends the process with a message on stderr, and runs a closure on a thread of its own with a
 * fixed stack size while the caller waits. A failed thread start and an exception leaving the
 * closure both end in fatal().
 */
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "platform/app.hpp"

namespace ostrane::platform {

void fatal(std::string_view line) {
  std::fprintf(stderr, "ostrane: %.*s\n", static_cast<int>(line.size()), line.data());
  std::fflush(stderr);
  // _exit runs no atexit handlers or static destructors and flushes no stdio, hence the explicit
  // flush before it.
  _exit(101);
}

namespace {
struct Job {
  const std::function<void()>* fn;
  const char* name;
};

void* run_job(void* data) {
  auto* job = static_cast<Job*>(data);
  pthread_setname_np(pthread_self(), job->name);
  try {
    (*job->fn)();
  } catch (const std::exception& e) {
    fatal(std::string("thread '") + job->name + "' panicked while creating the generated application context: " + e.what());
  } catch (...) {
    fatal(std::string("thread '") + job->name + "' panicked while creating the generated application context");
  }
  return nullptr;
}
}  // namespace

void run_on_large_stack(const char* thread_name, const std::function<void()>& fn) {
  constexpr std::size_t kStack = 8u * 1024u * 1024u;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, kStack);
  // The thread borrows this frame's job and fn; the join below keeps both alive until it ends.
  Job job{&fn, thread_name};
  pthread_t thread;
  if (rc == 0) rc = pthread_create(&thread, &attr, run_job, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  pthread_join(thread, nullptr);
}

}  // namespace ostrane::platform
