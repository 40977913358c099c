#pragma once
// AJUSTA_VAL: the value-correction dialog "Correção de Valores" over the
// public index-calculation page (AJUSTA1_CA, comms/web_services.h).
#include <string>

#include "platform/text/money.h"

namespace rv {

class RoutineRegistry;

// `index`: a position of correctionIndexes() (1-based). One calculation runs
// when the dialog opens.
void AJUSTA_VAL(Money value, const std::string& fromDate, const std::string& toDate, int index = 1);

// Registers AJUSTA_VAL by name: value ("1234.56"), start date, end date, index.
void registerCorrectionScreen(RoutineRegistry& registry);

}  // namespace rv
