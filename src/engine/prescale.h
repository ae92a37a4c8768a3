// prescale.h -- resample every sprite once to the size of its first use.
#pragma once

void prescale_sprites();
