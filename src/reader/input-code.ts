// The code behind the reader's input that the first chapter does not need: the classifier of a
// press on the box, what a tap does, and the cursor's paint. It comes once the first chapter is on
// screen, or with the first press or cursor; one made before it arrived does its work then.
export { paintCursor } from './cursor-paint';
export { leftAlone, PressTracker } from './gestures';
export { tapText } from './tap';
