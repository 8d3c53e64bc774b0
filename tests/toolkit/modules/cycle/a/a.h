// a sits on b.
#pragma once
#include "b.h"
