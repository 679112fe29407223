#pragma once

// Registers the plotter's pictures (":/MainWndPic/png/png-action/...").
void initGrafonResources();
