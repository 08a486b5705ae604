#pragma once

#include <cstdint>
#include <cstdio>

class PortIO;

// Classification of a candidate parallel-port base by probing its registers. Probing
// writes to the port and does not restore everything it touched.
enum PortClass : int {
    kPortNone = 0,      // nothing usable, or not a candidate address
    kPortSPP = 1,       // data register reads back, not bidirectional
    kPortPS2 = 2,       // data register goes to input with control bit 5
    kPortEPP = 3,       // EPP answers with control bit 5 cleared
    kPortECR = 4,       // an extended control register answers
    kPortECP = 5,       // EPP answers once the control register is 00h
    kPortMirror = 7,    // the port 4 addresses below, decoded twice
    kPortClash = 8,     // lies on the EPP data registers of the port 4 addresses below
};

// Candidate bases, in the order cable detection and the report try them.
constexpr uint16_t kCandidateBases[] = {0x3bc, 0x378, 0x278, 0x268, 0x27c, 0x26c};
constexpr int kMostSurveyBases = 6 + 4;

// The bases cable detection and the report try: the candidates, then every base of the
// printer-port table outside them (a PCI or PCIe card gets its base from the bus). Fills
// `bases` and gives how many.
int surveyBases(PortIO& io, uint16_t bases[kMostSurveyBases]);

// A base of the printer-port table outside the candidates is probed for SPP and PS/2 only:
// the extended registers of such a card lie elsewhere, and what sits at base + 400h is
// not the card's.
int classifyPort(PortIO& io, uint16_t base);
// 0 unless `base` classifies as kPortECR; then the ECR's mode field plus 1.
int ecpMode(PortIO& io, uint16_t base);
// One character per control bit (7 down to 0) telling how EPP depends on it. The text
// lives in one process-wide buffer that the next call overwrites.
const char* eppControlWord(PortIO& io, uint16_t base);
// Base of LPT`n` from the BIOS table (`n` = 1..4); 0 for none and for any other `n`.
uint16_t biosPortBase(PortIO& io, int n);
// One line per base of surveyBases on `console`, with the BIOS names of the ports.
void surveyPorts(PortIO& io, FILE* console);
