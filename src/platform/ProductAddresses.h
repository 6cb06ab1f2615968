#pragma once

// The product's addresses, settings of the build (override with -D at configure time).
#ifndef PELINOR_UPDATE_SERVER_ADDRESS
 #define PELINOR_UPDATE_SERVER_ADDRESS "https://update.pelinor.com/"
#endif
#ifndef PELINOR_WEB_SITE_ADDRESS
 #define PELINOR_WEB_SITE_ADDRESS "https://www.pelinor.com"
#endif
