#include "method_runner.h"

#include "card_context.h"
#include "card_status.h"

namespace {

int32_t forPage(CardOutcome outcome) {
  const PageStatus page = status::pageStatus(outcome);
  if (page.hasMessage) cardContext.strError = page.message;
  return page.code;
}

}  // namespace

int32_t np::runMethod(MethodRun runner, char* const* args) { return forPage(runner(args)); }

int32_t np::refuseMethod(CardOutcome outcome) { return forPage(outcome); }

int32_t np::refuseMethodQuietly(CardOutcome outcome, std::string* message) {
  const PageStatus page = status::pageStatus(outcome);
  message->assign(page.hasMessage ? std::string(page.message.view()) : std::string());
  return page.code;
}
