// The picture part of a user's record.
#include "store/records/cuserpict.h"

CUserPict::~CUserPict() = default;

V_REGISTER(CUserPict, "CUserPict", vCreate<CUserPict>, &VObject::classRecord());
