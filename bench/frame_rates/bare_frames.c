/* The bare frames the programs are built from, in a real 1920 x 1200
 * window with nothing of ours around them: what the renderer allows at
 * best for a frame that clears the window (every program), copies a
 * full-window off-screen picture into it (gaze_curve's grid paper), and
 * reads the window back for the recorder (GL_BGRA, as the grab step does).
 *   bare_frames [seconds per row]   (default 3) */
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  double seconds = argc > 1 ? atof(argv[1]) : 3;
  glutInit(&argc, argv);
  int w = glutGet(GLUT_SCREEN_WIDTH), h = glutGet(GLUT_SCREEN_HEIGHT);
  glutInitDisplayMode(GLUT_RGBA | GLUT_ALPHA | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowPosition(0, 0);
  glutInitWindowSize(w, h);
  glutCreateWindow("bare_frames");
  glewInit();
  glViewport(0, 0, w, h);

  GLuint texture, fbo;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_RECTANGLE, texture);
  glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, NULL);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, texture, 0);
  glClearColor(0.9f, 0.9f, 0.9f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  unsigned char* pixels = malloc((size_t)w * h * 4);

  static const char* names[] = {"clear, swap", "clear, full-window copy, swap",
                                "clear, swap, BGRA read-back",
                                "clear, full-window copy, swap, BGRA read-back"};
  printf("| bare frame at %d x %d | fps | swap ms | read-back ms |\n|---|---|---|---|\n", w, h);
  for (int row = 0; row < 4; row++) {
    int copy = row & 1, read = row & 2;
    double in_swap = 0, in_read = 0, start = now();
    long frames = 0;
    while (now() - start < seconds) {
      glClearColor(1, 1, 1, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      if (copy) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
      }
      double t = now();
      glutSwapBuffers();
      in_swap += now() - t;
      if (read) {
        t = now();
        glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
        in_read += now() - t;
      }
      frames++;
    }
    double elapsed = now() - start;
    printf("| %s | %.1f | %.2f | %.2f |\n", names[row], frames / elapsed, in_swap * 1e3 / frames,
           in_read * 1e3 / frames);
  }
  free(pixels);
  return 0;
}
