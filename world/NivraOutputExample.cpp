/*
 * Copies two sky outputs into the light every frame; a daylight output of 0.4 gives intensity 1.0.
 */
#include "world/NivraOutputExample.h"

void NivraOutputExample::reflect(quelmo::TypeBuilder<NivraOutputExample>& t) {
  t.field("nivraSky", &NivraOutputExample::nivraSky);
  t.field("myPointLight", &NivraOutputExample::myPointLight);
}

void NivraOutputExample::onFrame() {
  myPointLight->intensity = nivraSky->floatOutput(0) * 2.5f;
  myPointLight->color = nivraSky->colorOutput(1);
}
