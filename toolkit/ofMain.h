// The one header the programs include: the whole toolkit.
#pragma once

#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "ofBaseApp.h"
#include "ofColor.h"
#include "ofConstants.h"
#include "ofGraphics.h"
#include "ofLog.h"
#include "ofUtils.h"
#include "ofVectors.h"

// Modules that are present in this build.
#if __has_include("ofPolyline.h")
#include "ofPolyline.h"
#endif
#if __has_include("ofFileUtils.h")
#include "ofFileUtils.h"
#endif
#if __has_include("ofSystemUtils.h")
#include "ofSystemUtils.h"
#endif
#if __has_include("ofPixels.h")
#include "ofPixels.h"
#endif
#if __has_include("ofImage.h")
#include "ofImage.h"
#endif
#if __has_include("ofTexture.h")
#include "ofTexture.h"
#endif
#if __has_include("ofFbo.h")
#include "ofFbo.h"
#endif
#if __has_include("ofShader.h")
#include "ofShader.h"
#endif
#if __has_include("ofVbo.h")
#include "ofVbo.h"
#endif
#if __has_include("ofTrueTypeFont.h")
#include "ofTrueTypeFont.h"
#endif
#if __has_include("ofSoundPlayer.h")
#include "ofSoundPlayer.h"
#endif
#if __has_include("ofVideoPlayer.h")
#include "ofVideoPlayer.h"
#endif
