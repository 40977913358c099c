#pragma once
// Routines that do nothing, kept under their names for callers by name.

namespace rv {

class RoutineRegistry;

void OBJCLSINS();      // "_OBJCLSINS"
void OBJNEWCLS();      // "_OBJNEWCLS"
void OBJADDMET();      // "_OBJADDMET"
void OBJSETUSERDATA();
void RDFREPORT();
void SACA();
void DBFFPTINIT();
void VBOX();
// Registers the empty routines under their names.
void registerUtilityRoutines(RoutineRegistry& registry);

}  // namespace rv
