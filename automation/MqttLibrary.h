#pragma once

namespace corvane {

// Makes libmosquitto ready for use in this process: the library is set up
// on the first call (mosquitto_lib_init, which is not thread-safe, runs
// once) and cleaned up when the process ends. Any thread may call it, any
// number of times, before its first other libmosquitto call.
void UseMosquittoLibrary();

}  // namespace corvane
