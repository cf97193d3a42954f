export { Icon, ICON_PATHS, type IconName } from './Icon';
export { Segmented, type SegmentedOption, type SegmentedProps } from './Segmented';
export { Switch, type SwitchProps } from './Switch';
