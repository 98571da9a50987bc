#include "ActnList.h"
