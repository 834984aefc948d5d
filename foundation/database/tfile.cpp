// Files with their system handle.
#include "foundation/database/tfile.h"

TFile::~TFile() = default;

V_REGISTER(TFile, "TFile", vCreate<TFile>, &VFile::classRecord());
