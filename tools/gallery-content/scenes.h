#pragma once
// The demo gallery's photographs: field scenes painted procedurally, one
// function per subject. Every function takes the picture's size and draws
// the same composition at any size; the output is repeatable.

#include <QImage>
#include <QSize>

namespace gallery {

QImage DrillCoreBox(QSize size, unsigned seed, bool bandedIron);
QImage SplitCore(QSize size, unsigned seed);
QImage PillowBasalt(QSize size, unsigned seed);
QImage TiltedBeds(QSize size, unsigned seed);
QImage ConglomerateCliff(QSize size, unsigned seed);
QImage SchistSample(QSize size, unsigned seed);
QImage VeinSample(QSize size, unsigned seed);
QImage UprightFold(QSize size, unsigned seed);
QImage FaultedDyke(QSize size, unsigned seed);
QImage FieldCamp(QSize size, unsigned seed);
QImage ThinSection(QSize size, unsigned seed);

// Sensor grain and a slight vignette, as a camera would add.
void CameraFinish(QImage& image, unsigned seed);

}  // namespace gallery
