import { radioTabIndex, useRadioGroup } from '../commands/radio-group';

export interface SegmentedOption<T extends string> {
  value: T;
  label: string;
}

export interface SegmentedProps<T extends string> {
  label: string;
  value: T;
  options: readonly SegmentedOption<T>[];
  onChange: (value: T) => void;
  className?: string;
}

export function Segmented<T extends string>({ label, value, options, onChange, className }: SegmentedProps<T>) {
  const onKeyDown = useRadioGroup();
  const anyChecked = options.some((o) => o.value === value);
  return (
    <div
      role="radiogroup"
      aria-label={label}
      className={className === undefined ? 'zvo-segmented' : `zvo-segmented ${className}`}
      onKeyDown={onKeyDown}
    >
      {options.map((o, i) => {
        const checked = o.value === value;
        return (
          <button
            key={o.value}
            type="button"
            role="radio"
            aria-checked={checked}
            tabIndex={radioTabIndex(checked, i, anyChecked)}
            onClick={() => onChange(o.value)}
          >
            {o.label}
          </button>
        );
      })}
    </div>
  );
}
