/*
 * Gives routines that do nothing a body and a registry entry, so running one by name succeeds
 * without effect.
 */
#include "framework/empty_routines.h"

#include "framework/runtime.h"

namespace rv {

// ---- empty routines -------------------------------------------------------------

void OBJCLSINS() {}
void OBJNEWCLS() {}
void OBJADDMET() {}
void OBJSETUSERDATA() {}
void RDFREPORT() {}
void SACA() {}
void DBFFPTINIT() {}
void VBOX() {}

void registerUtilityRoutines(RoutineRegistry& registry) {
    // Three names carry a leading underscore here that their functions lack.
    for (const char* name : {"_OBJCLSINS", "_OBJNEWCLS", "_OBJADDMET", "OBJSETUSERDATA", "RDFREPORT", "SACA",
                             "DBFFPTINIT", "VBOX"})
        registry.add(name, [](const std::vector<std::string>&) {});
}

}  // namespace rv
