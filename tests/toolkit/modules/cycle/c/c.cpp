// The include that closes the cycle a -> b -> c -> a.
#include "c.h"

#include "a.h"
