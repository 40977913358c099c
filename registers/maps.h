#pragma once
// Distances between postal codes and the map pages: the map service's
// distance matrix (QVWEBDISTANCE, QVCEP2CEP), its route page in the
// desktop's browser (QVGOOGLEROTA), and the action of the main window's
// "Mapa" button (MAPA_0) with its street picker (MAPA_1) over CEP.DBF.
#include <string>

namespace rv {

// QVCEPORI.QVI of the data folder: the company's own postal code, the
// default origin of distances.
inline constexpr const char* kCompanyCepFile = "QVCEPORI.QVI";
// The first nine characters of the file; "" when it is missing.
std::string companyCep();
// A complete postal code as the fields write it: "99999-999".
bool isCepText(const std::string& cep);

// The reply of the distance matrix read: the text of the first <text> of
// the first <distance> when the first <status> is "OK"; otherwise the whole
// reply (1252). "" for an empty reply.
std::string readDistanceReply(const std::string& reply);

// QVWEBDISTANCE: the driving distance between two places (postal codes or
// addresses, 1252) from the map service, without dialogs, under the wait
// window "Pegando distância na Internet". The distance text ("12,3 km"),
// or the service's reply when it could not answer, or "" when no reply
// came. With `saveReply` the reply is written to Distance.XML in the user's
// private temporary folder. The map key (setting "maps.key") goes only into
// the request: it is struck out of every text returned or saved.
std::string QVWEBDISTANCE(const std::string& origin, const std::string& destination, bool saveReply = false);

// QVCEP2CEP: the "CEP a CEP" item of the map button. "Sem Internet" when the
// workstation is offline. The first time, asks for the company's postal
// code ("CEP da Empresa", kept in QVCEPORI.QVI on "&Ok" with a complete
// code); an origin shorter than six characters becomes that code; when the
// origin or the destination is still short, asks for both ("Distância entre
// CEPs", "&Ver Mapa"; "&Sair" ends with ""). Then the distance
// (QVWEBDISTANCE); with "&Ver Mapa" (or `showRoute`) the route page opens
// instead of the message box that shows it when the dialog was used.
std::string QVCEP2CEP(std::string origin = "", std::string destination = "", bool showRoute = false,
                      bool saveReply = false);

// The route page's address (https://<maps.routeHost>/maps?saddr=..&daddr=..
// &hl=pt-BR, values percent-encoded); "" when the host setting is not valid.
std::string routeUrl(const std::string& origin, const std::string& destination);
// QVGOOGLEROTA: opens the route page in the desktop's browser when online.
void QVGOOGLEROTA(const std::string& origin, const std::string& destination);

// MAPA_0: the "Mapa" button: ".  Endereço " (the address dialog
// "Localização no GOOGLE_MAPS"), "CEP a CEP" (QVCEP2CEP) or "Desistir".
void MAPA_0();

// The address of the map dialog.
struct MapAddress {
    std::string street;    // 40
    std::string district;  // 20
    std::string city;      // 30
    std::string state;     // 2
    std::string cep;       // 9
};
// MAPA_1: the street picker over the open CEP table ("Endereços", layout 10).
// A choice takes the row's street, district, city, state and postal code
// (cut to the dialog's widths); Esc with a search text typed puts that text
// in the street and clears district and postal code; leaving by the exit
// button changes nothing.
void MAPA_1(MapAddress& a);

// Registers QVCEP, ISINTERNETW, VERCGC, ACERTA_BAIRRO, UNICODE2STR, the
// check-digit routines, EXTENSO and the map routines by name. A routine
// whose result is a text leaves it in MMM; a number or a yes/no in RET_VAL.
void registerAddressRoutines();

}  // namespace rv
