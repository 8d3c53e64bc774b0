// c is below both, but its source reaches back up to a.
#pragma once
