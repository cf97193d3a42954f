// The radio-group key pattern is the command layer's; kept here under its old path for callers.
export { radioTabIndex, useRadioGroup } from '../commands/radio-group';
