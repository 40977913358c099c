#pragma once
// The client's card "Ficha do Cliente" as the client register opens it.
#include <string>

#include "registers/clients.h"

namespace rv {

// How the card was left: saved ("&OK"), left, the client deleted, or, in
// mode "Y", another client taken over by its tax number (ClientCard::takeOver).
enum class CardEnd { Saved, Left, Deleted, TakenOver };

// A new client's defaults (its code the one proposed).
void newClientCard(ClientCard& c, const dbf::Table& t);
// The card of the current client of `t`.
void loadClientCard(ClientCard& c, const dbf::Table& t);
// The card, with the register's buttons when opened from the menu.
CardEnd clientCard(ClientCard& c, bool menu);
// The phone, a blank and the area code of the card ("" without a phone).
std::string phoneResult(const ClientCard& c);

}  // namespace rv
