#pragma once
// The listings' routines run by name (the menu's "Relatorios" items).
namespace rv {

void registerReportRoutines();

}  // namespace rv
