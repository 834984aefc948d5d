// The joined-topic part of a user's record.
#include "store/records/cuserconfs.h"

CUserConfs::~CUserConfs() = default;

V_REGISTER(CUserConfs, "CUserConfs", vCreate<CUserConfs>, &VObject::classRecord());
