/*
 * Builds the records that name a method. The forms without options set only the method code; the
 * others start from such a record and fill the member of methodOptions that WithOptions reads for
 * that code.
 */
#include <norv/iterative_method.h>

NorvIterativeMethod NorvConjugateGradient() { return {.methodCode = NorvMethodCG}; }
NorvIterativeMethod NorvGMRES() { return {.methodCode = NorvMethodGMRES}; }
NorvIterativeMethod NorvLSMR() { return {.methodCode = NorvMethodLSMR}; }

NorvIterativeMethod NorvConjugateGradient(NorvCGOptions options) {
  NorvIterativeMethod method = NorvConjugateGradient();
  method.methodOptions.cg = options;
  return method;
}

NorvIterativeMethod NorvGMRES(NorvGMRESOptions options) {
  NorvIterativeMethod method = NorvGMRES();
  method.methodOptions.gmres = options;
  return method;
}

NorvIterativeMethod NorvLSMR(NorvLSMROptions options) {
  NorvIterativeMethod method = NorvLSMR();
  method.methodOptions.lsmr = options;
  return method;
}
