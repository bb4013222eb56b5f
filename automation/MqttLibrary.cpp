#include "automation/MqttLibrary.h"

#include <mosquitto.h>

namespace corvane {
namespace {

struct MosquittoLibrary {
    MosquittoLibrary() { mosquitto_lib_init(); }
    ~MosquittoLibrary() { mosquitto_lib_cleanup(); }
    MosquittoLibrary(const MosquittoLibrary&) = delete;
    MosquittoLibrary& operator=(const MosquittoLibrary&) = delete;
};

}  // namespace

void UseMosquittoLibrary() {
    static const MosquittoLibrary library;  // set up once, by whichever thread comes first
}

}  // namespace corvane
