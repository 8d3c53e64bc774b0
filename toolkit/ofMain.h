// The one header the programs include: the whole toolkit (target oftoolkit),
// module by module from the top.
#pragma once

// app
#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "ofBaseApp.h"
#include "ofConstants.h"
#include "ofSystemUtils.h"

// graphics, gl, image, text
#include "ofFbo.h"
#include "ofGraphics.h"
#include "ofImage.h"
#include "ofPixels.h"
#include "ofShader.h"
#include "ofTexture.h"
#include "ofTrueTypeFont.h"
#include "ofVbo.h"

// sound, video
#include "ofSoundPlayer.h"
#include "ofVideoPlayer.h"

// types, utils
#include "ofColor.h"
#include "ofFileUtils.h"
#include "ofLog.h"
#include "ofPolyline.h"
#include "ofUtils.h"
#include "ofVectors.h"
