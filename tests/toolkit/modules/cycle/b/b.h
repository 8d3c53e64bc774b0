// b sits on c.
#pragma once
#include "c.h"
