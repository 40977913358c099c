#pragma once
// Postal codes (CEP): the look-up at the postal operator's SOAP service
// that the client card uses, the maker's own look-up service, and the text
// helpers around them. Rules: they return texts and open no dialog (the
// look-ups show the wait window while the call runs).
#include <optional>
#include <string>

namespace rv {

// QVCEP: the address of a postal code. On success "street|district|city|
// state|" (a street, district or city of two characters or fewer left
// empty); otherwise a text beginning "Erro":
//   "Erro05 - Sem Internet"                       the internet test failed
//   "Erro01 - sem requisito para consulta Web."   the request could not be
//                                                 sent, or no reply came
//   "Erro02 - sem conexão com Correios."          the reply could not be read
//   "Erro03 - " + the service's fault string      the service refused
// Runs under the wait window "Buscando CEP Correios".
std::string QVCEP(const std::string& cep);

// The SOAP request QVCEP sends for a postal code (lines joined by CR LF,
// UTF-8), and the reading of a reply (UTF-8 bytes) into QVCEP's text.
std::string cepSoapRequest(const std::string& cep);
std::string readCepReply(const std::string& reply);

// A QVCEP text split into its parts; nullopt for an "Erro" text.
struct PostalAddress {
    std::string street, district, city, state;
};
std::optional<PostalAddress> splitCepText(const std::string& text);

// ACERTA_BAIRRO: a district name (in capitals) with its leading word
// abbreviated ("JARDIM " -> "JD.", "VILA " -> "VL.", "B " dropped ...), the
// rest trimmed, cut to 20 characters.
std::string ACERTA_BAIRRO(const std::string& district);

// UNICODE2STR: each escape "\u00XX" of a letter U+00C0..U+00FF (hex digits
// in either case) replaced by that 1252 character, except U+00D0, U+00D7,
// U+00DE, U+00F7 and U+00FE, which stay as written.
std::string UNICODE2STR(const std::string& text);

// QVCEPWEB: the maker's look-up service (setting "cep.webHost"), key "c"
// (mode "1": by postal code) or "d" (mode "2"). The text of an <erro>
// inside <Consulta>, or else the whole reply, decoded by UNICODE2STR;
// "Erro ao conectar ao webservice" when no reply came.
std::string QVCEPWEB(const std::string& key, const std::string& mode = "1");

// BUSCACEP / BUSCACEPW: the address of a postal code from the maker's
// service, whose reply holds street, district, city, postal code and state
// separated by "|" and ended by "#" (nothing without the "#"); street cut
// to 40, district and city to 20, all in capitals; with `shortenDistrict`
// (BUSCACEPW) the district goes through ACERTA_BAIRRO. Runs under the wait
// window "Buscando endereço na Internet". The card puts the parts in its
// fields.
struct FoundAddress {
    std::string street, district, city, cep, state;
};
std::optional<FoundAddress> readMakerCepReply(const std::string& reply, bool shortenDistrict);
std::optional<FoundAddress> BUSCACEP(const std::string& cep, bool shortenDistrict = false);

}  // namespace rv
