#include "viewer/app.h"
