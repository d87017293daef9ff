#include "method_runner.h"

#include "card_context.h"
#include "card_status.h"

namespace {

int32_t forPage(CardOutcome outcome) {
  const PageStatus page = card_page_status(outcome);
  if (page.hasMessage) cardContext.strError = page.message;
  return page.code;
}

}  // namespace

int32_t method_run(MethodRun runner, char* const* args) { return forPage(runner(args)); }

int32_t method_refuse(CardOutcome outcome) { return forPage(outcome); }

int32_t method_refuse_quietly(CardOutcome outcome, std::string* message) {
  const PageStatus page = card_page_status(outcome);
  message->assign(page.hasMessage ? std::string(page.message.view()) : std::string());
  return page.code;
}
