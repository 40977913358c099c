#pragma once
// VAQ050 "Dados da Empresa": the company's name, address and e-mail lines
// (CA1, CA2, CA3 of DXOPAR, opened alone as PARAM), upper case, written
// under the record's lock whenever the dialog closes. No menu reaches it;
// it is registered by name with the entry screens' uncalled routines
// (DXO0101AAA, DXO0401AAA: the pointer back into a location).
namespace rv {

void VAQ050();
void registerCompanyDataRoutines();

}  // namespace rv
