// The reader's entry in the web page: the page's terminal goes under the
// console model, standard output goes through the console's ANSI driver,
// then the program runs. Its last screen stays on the page, which then
// offers a fresh run.
#include <emscripten.h>

#include "driver/kov.h"
#include "term/stdout.h"
#include "web/web_backend.h"

EM_JS(void, kov_page_ended, (int status), { Module.page.ended(status); });

int main() {
  static kov::WebBackend web;
  web.Start();
  kov::AttachStdout();
  const int status = KovMain();
  kov::DetachStdout();
  web.Finish();
  kov_page_ended(status);
  return status;
}
