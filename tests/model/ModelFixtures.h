#pragma once

// The analysis results the model tests build their sources from live with the shared fixtures.
#include "support/AnalysisResultFixtures.h"
