// Small facts about this process and this system, and the diagnostic outputs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace vyrdax::os {

// Nothing for a variable that is unset or empty, or when the process runs with raised privileges.
std::optional<std::string> GetEnvironment(const char* name);

uint32_t CurrentProcessId();
// Has `prepare` run in the thread that forks, just before the fork, and `parent` and `child` just after it,
// in the process that each names, where only the forking thread goes on. They stay until the library is
// unloaded. False when the system has no room for them. platform/threads/fork_hooks.h is their one user.
bool RunAroundFork(void (*prepare)(), void (*parent)(), void (*child)());
// Has `handler` run at the exit of the process, before the destructors of the objects that were made before
// this call, or at the unload of the library, whichever comes first. False when the system has no room.
bool RunAtExit(void (*handler)());
// Has `handler` run at the exit of the process before every handler and destructor that is registered so far,
// also those of the host's objects made since RunAtExit. Each call moves it to the front again, and replaces
// the handler of the call before; where nothing came after that one, its place is used again, so that calls
// over and over take no more room. ForgetFirstAtExit takes it out, as the library's unload must, since the
// unload does not. Not from two threads at once. False when the system has no room.
bool RunFirstAtExit(void (*handler)());
void ForgetFirstAtExit();
// The kernel's id, which unlike a pthread_t is not handed out again at once. Never 0.
uint32_t CurrentThreadId();

// How many processors this thread may run on; 0 when unknown.
uint32_t UsableProcessorCount();

// The time since the system started.
Milliseconds Uptime();

// The system's text for the calling thread's last failed system call.
std::string LastSystemErrorText();

bool IsDebuggerAttached();
// Writes one line to standard error when a debugger is attached or VYRDAX_DEBUG is 1.
void WriteDebuggerOutput(std::string_view text);

bool StandardErrorIsTerminal();
void WriteStandardError(std::string_view text);

}  // namespace vyrdax::os
