#include "connector/host.h"
