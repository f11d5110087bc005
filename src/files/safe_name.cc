#include "files/safe_name.h"
