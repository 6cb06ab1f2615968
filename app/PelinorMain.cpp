// The standalone program's entry: everything else is the shared code of src/.

#include "standalone/CorvaneApplication.h"

START_JUCE_APPLICATION (CorvaneApplication)
