// The toolbar part of a user's record.
#include "store/records/cuserbig.h"

CUserBig::~CUserBig() = default;

V_REGISTER(CUserBig, "CUserBig", vCreate<CUserBig>, &VObject::classRecord());
