// Files with their system handle.
#include "foundation/tfile.h"

TFile::~TFile() = default;

V_REGISTER(TFile, "TFile", vCreate<TFile>, &VFile::classRecord());
