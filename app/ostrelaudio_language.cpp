// The interface language: the menu choice, the catalogue and the re-texting
// of every text the code sets.
#include "app/appdata.h"
#include "app/ostrelaudio.h"

void OstrelAudio::sl_simplified_chinese() {}

void OstrelAudio::sl_traditonal_chinese() {}

void OstrelAudio::sl_english() {}

void OstrelAudio::retranslateTexts() {}
