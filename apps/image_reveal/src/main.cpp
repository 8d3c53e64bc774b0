/*
 * Opens a full-screen GLUT window and runs the reveal in it.
 */
#include "ofMain.h"
#include "testApp.h"

int main() {
  ofAppGlutWindow window;
  ofSetupOpenGL(&window, 1600, 1200, OF_FULLSCREEN);
  ofRunApp(new testApp());
  return 0;
}
