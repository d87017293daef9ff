// The transaction dialogs. Create one, call its setters, run it with
// runModal, read its result (and getInput of the keypad).
#pragma once

#include "CheckCardEvent.h"
#include "DoApplyTACDlg.h"
#include "DoInputDlg.h"
#include "TwoReaderShow.h"
#include "TwoReaderShow1.h"
#include "TwoReaderShow5.h"
#include "TwoReaderShowN.h"
#include "TwoReaderShow_DoTransfer2.h"
#include "TwoReaderShow_Doinquiry2.h"
#include "transferaccdlg.h"
#include "transferdlg.h"
