#include "System.h"

TObject::~TObject() = default;
