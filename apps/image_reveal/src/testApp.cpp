/*
 * Shows one picture through a brush-shaped lens at the pointer, laid over a second picture. Each
 * update stamps the brush into a mask buffer, draws the hidden picture through the shader into a
 * second buffer with the mask's red as its alpha, and then blackens the mask. The stamp must come
 * before the shader pass and the wipe after it, or the lens would be empty. Draw then puts that
 * buffer over the background picture.
 */
#include "testApp.h"

// Colour from the picture being drawn (unit 0), alpha from the mask's red
// (unit 1), both read at the fragment's texel coordinate.
static const char* maskShaderSource =
    "#version 120\n     #extension GL_ARB_texture_rectangle : enable\n         uniform "
    "sampler2DRect tex0;    uniform sampler2DRect maskTex;        void main (void){    vec2 "
    "pos = gl_TexCoord[0].st;        vec3 src = texture2DRect(tex0, pos).rgb;    float mask = "
    "texture2DRect(maskTex, pos).r;        gl_FragColor = vec4( src , mask);    }";

//--------------------------------------------------------------
void testApp::setup() {
  ofEnableAlphaBlending();
  ofHideCursor();

  hiddenImage.loadImage("A.jpg");
  backgroundImage.loadImage("B.jpg");
  brushImage.loadImage("brush.png");

  int w = ofGetWidth();
  int h = ofGetHeight();
  maskFbo.allocate(w, h, GL_RGBA, 0);
  revealFbo.allocate(w, h, GL_RGBA, 0);
  ofSetWindowShape(w, h);

  maskShader.setupShaderFromSource(GL_FRAGMENT_SHADER, maskShaderSource);
  maskShader.linkProgram();

  // New buffers hold undefined pixels; a mask with red 0 keeps the hidden picture fully
  // transparent.
  maskFbo.begin();
  ofClear(0, 0, 0, 255);
  maskFbo.end();
  revealFbo.begin();
  ofClear(0, 0, 0, 255);
  revealFbo.end();

  // Until the first pointer move no brush is stamped, so only the background shows; after that the
  // flag stays set.
  pointerMoved = false;
}

//--------------------------------------------------------------
void testApp::update() {
  maskFbo.begin();
  if (pointerMoved) {
    // White whatever was drawn last: the pointer marker leaves cyan, whose
    // red of 0 would blank the mask for that frame.
    ofSetColor(255, 255, 255);
    // Centred on the pointer: at (500, 300) the brush covers (300, 100) to (700, 500).
    brushImage.draw(mouseX - 200, mouseY - 200, 400, 400);
  }
  maskFbo.end();

  revealFbo.begin();
  // Alpha 0 drops the last lens and lets the background through wherever the hidden picture does
  // not reach.
  ofClear(0, 0, 0, 0);
  maskShader.begin();
  // Set while the shader is bound, and on unit 1 because the picture takes unit 0.
  maskShader.setUniformTexture("maskTex", maskFbo.getTextureReference(), 1);
  // Drawn at the origin in its own size, so that its texel coordinates match the mask's pixels.
  hiddenImage.draw(0, 0);
  maskShader.end();
  revealFbo.end();

  // Only this frame's brush counts: no trail.
  maskFbo.begin();
  ofClear(0, 0, 0, 255);
  maskFbo.end();
}

//--------------------------------------------------------------
void testApp::draw() {
  ofSetColor(255, 255, 255, 255);
  backgroundImage.draw(0, 0);
  revealFbo.draw(0, 0);
  // After everything is drawn, so the movie shows the lens.
  ofGrabStep(recording, screenGrab, movieSaver);
}

//--------------------------------------------------------------
void testApp::keyPressed(int key) {
  if (key == ' ') {
    ofToggleFullscreen();
  } else if (key == OF_KEY_RETURN) {
    ofHideCursor();
  } else {
    ofRecordingKey(key, recording, movieSaver, 768);
  }
}

//--------------------------------------------------------------
void testApp::keyReleased(int) {}

//--------------------------------------------------------------
void testApp::mouseMoved(int, int) {
  pointerMoved = true;
  if (recording) ofDrawPointerMarker(mouseX, mouseY);
}

//--------------------------------------------------------------
void testApp::mouseDragged(int, int, int) {}

//--------------------------------------------------------------
void testApp::mousePressed(int, int, int) {}

//--------------------------------------------------------------
void testApp::mouseReleased(int, int, int) {}

//--------------------------------------------------------------
void testApp::windowResized(int, int) {}

//--------------------------------------------------------------
void testApp::gotMessage(ofMessage) {}

//--------------------------------------------------------------
void testApp::dragEvent(ofDragInfo) {}
